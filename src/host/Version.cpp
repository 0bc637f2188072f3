// The library's version, readable by the runner before anything else starts.
extern "C" __attribute__((visibility("default"))) const char* courtside_version()
{
    return "0.1";
}
