// Violation: the vector view ranks above the views; a view sees its objects through the vector services below it.
#include "vector/view/corvane_vect.h"
