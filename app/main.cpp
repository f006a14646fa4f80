#include <cstdio>

int main()
{
    std::printf("Ovra-Setup3 Ver: 1.3.1\n");
    return 0;
}
