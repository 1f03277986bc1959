#include <cstdio>

int main() {
    std::puts("[Vorlane] The desktop program is not built yet.");
    return 0;
}
