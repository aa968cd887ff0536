#include "app/form1.h"

// "Load HTML #1" and "Load HTML #2".
void Form1::PushButton3_Click() { }
void Form1::PushButton4_Click() { }
