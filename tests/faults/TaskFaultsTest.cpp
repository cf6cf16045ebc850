#include "tests/faults/ServerFaultMatrix.h"
