// SPDX-License-Identifier: MIT
#pragma once

namespace cellweave {

// Times reading and searching maps of 2000 and 8000 pixels square, and prints the error.
void RunFindGridBench();

} // namespace cellweave
