#include "app/startup.h"

int main() { return run_wobbleto(); }
