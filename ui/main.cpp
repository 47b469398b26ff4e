// SPDX-License-Identifier: MIT
#include "ui/ProgramMain.h"

int main(int argc, char** argv) {
    return cellweave::RunProgram(argc, argv);
}
