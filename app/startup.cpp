#include "app/startup.h"

int run_wobbleto() { return 0; }
