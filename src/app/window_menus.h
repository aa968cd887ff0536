#pragma once

class DifferenceTravel;
class Form1;

// The window's menu bar: File, Compare and Help, each with a mnemonic, offering the commands that
// have no button of their own (Save Report..., Rules..., F8's travel) beside some that have. Each
// entry runs the same command as its button or shortcut. The menus are reached with Alt or F10;
// Tab stays with the controls of the client area.
namespace WindowMenus {

void Install(Form1 &form, DifferenceTravel &travel);

} // namespace WindowMenus
