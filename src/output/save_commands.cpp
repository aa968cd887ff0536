#include "app/form1.h"

// "Save Results #1" and "Save Results #2".
void Form1::PushButton2_Click() { }
void Form1::PushButton5_Click() { }
