// The record's own source defines the writers.
int setLastError(int code) { return code; }
