#include "app/form1.h"

// "Find Differences".
void Form1::PushButton1_Click() { }
