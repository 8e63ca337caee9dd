// Entry of the headless batch denoiser.
int main() { return 0; }
