#pragma once

// Makes every call of the system call Number (SYS_fsetxattr and the like) in
// the calling process and its children fail with Error from now on, without
// reaching the kernel, as a failing disk or a full one makes it fail. For a
// child process: it cannot be undone. False when the machine's kind of
// processor is not known here or the kernel refuses the filter.
bool FailSystemCall(long Number, int Error);
