// What runs when a process loads and unloads libostrel.so.
