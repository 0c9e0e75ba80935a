// Exports a routine, but not GetGoogleRank.
extern "C" __attribute__((visibility("default"))) int HelvickVersion() {
    return 1;
}
