#pragma once

#include <QString>

class QWidget;

// The skin component: themes a window from a skin file.
class SkinFramework
{
public:
};
