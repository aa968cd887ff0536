/* Checks the café price */
int price(void)
{
    return 5; /* euros */
}
