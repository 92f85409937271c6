// A library that loads but exports no add-on factory.
extern "C" __attribute__((visibility("default"))) int OrvTestNotAFactory()
{
    return 1;
}
