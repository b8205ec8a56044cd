// placeholder.cpp -- keeps the app library non-empty until the windows land.
int waveloreAppPlaceholder() { return 0; }
