// Entry point: replaced by the application shell.
int main() { return 0; }
