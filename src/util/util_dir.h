#pragma once

// Creates the directory path and every missing parent (permissions 0700): 0 on success,
// -1 when a part cannot be created, for a null path, or for a path longer than 254
// characters.
int CreateDir(const char* path);

// Copies src to dst, which must have room for it; names need no translation here.
void translateFileName(const char* src, char* dst);
