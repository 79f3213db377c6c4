#include <cstdio>

int main()
{
    std::puts("Vantrel");
    return 0;
}
