#pragma once
class ErrStack;

// Creates every folder of path that does not exist yet, from the root down; the path is split
// at '/' and '\'. The root of an absolute path is taken as it is; the first folder of a relative
// path is made in the current folder. 0 when every folder exists afterwards; otherwise -1 after
// pushing onto stack (when given) prefix, the system's text and the folder that failed. The
// folders made before a failure stay.
int CreateFolderTree(ErrStack* stack, const char* path, const char* prefix);
