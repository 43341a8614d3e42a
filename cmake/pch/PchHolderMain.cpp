// The holders that are programs link; this unit stays outside the shared header.
int main() { return 0; }
