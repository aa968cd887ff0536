#include "app/form1.h"

// "Help".
void Form1::PushButton10_Click() { }
