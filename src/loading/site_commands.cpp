#include "app/form1.h"

// "Load Site #1" and "Load Site #2".
void Form1::PushButton6_Click() { }
void Form1::PushButton7_Click() { }
