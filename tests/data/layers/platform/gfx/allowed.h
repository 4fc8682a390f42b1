// Allowed: the platform may name Qt classes in its headers.
#pragma once
class QImage;
