// The page with its check mode only: the page calls into it once the runtime is up
// (index.html); main only has to return and leave the runtime running.
int main() {
    return 0;
}
