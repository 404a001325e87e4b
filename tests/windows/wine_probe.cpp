// SPDX-License-Identifier: MIT
// Gives 42 back: a Wine that cannot run a program of this build's architecture exits 0 (or
// fails) instead, so the tests of that build are not counted as run.
int main() {
  return 42;
}
