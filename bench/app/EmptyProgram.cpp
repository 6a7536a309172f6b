// Does nothing: linked with every library the program links, it measures what loading them costs.
int main() {
    return 0;
}
