// Deliberate: a Qt header in a header of the components.
#pragma once
#include <QWidget>
