#pragma once

// Whether the open file Fd (O_PATH will do) lies on a file system through
// which the kernel shows and takes its own state, such as /proc and /sys: its
// files are regular in name only, with a size that is not their content, and
// writing one changes the kernel's state.
bool IsKernelInterface(int Fd);
