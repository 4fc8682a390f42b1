// Deliberate: a component header names a Qt class.
#pragma once
class QImage;
QImage* Picture();
