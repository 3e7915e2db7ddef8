#pragma once
// Runs the whole program: start-up, the command loop, shutdown. Returns the exit code.
int run_wobbleto();
