#include "app/form1.h"

// "Load Sample/Example HTML".
void Form1::PushButton11_Click() { }
