// Measures a case against its floor in the same run, alternating between them so both see the
// same machine load, and prints one line: case;median ms;floor;floor median ms;goal ratio.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

inline double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// `floor` and `run` each do one iteration and return the seconds of its measured part (so an
// iteration may prepare untimed). Each sample is the mean of enough iterations to last about
// 20 ms; `samples` samples of each are taken, floor and case in turn.
template <class Floor, class Case>
void Alternate(const char* name, const char* floorName, double goal, Floor floor, Case run, int samples = 15) {
    const double once = std::max(run(), floor());
    const int batch = std::max(1, int(0.02 / std::max(once, 1e-7)));
    auto sample = [batch](auto& one) {
        double total = 0;
        for (int i = 0; i < batch; ++i) total += one();
        return total / batch;
    };
    std::vector<double> floors, cases;
    for (int s = 0; s < samples; ++s) {
        floors.push_back(sample(floor));
        cases.push_back(sample(run));
    }
    std::printf("%s;%.4f;%s;%.4f;%.2f\n", name, Median(cases) * 1e3, floorName, Median(floors) * 1e3, goal);
    std::fflush(stdout);
}

// Runs `body` once and returns the seconds it took on `clock`.
template <class Body>
double Timed(clockid_t clock, Body body) {
    const double start = Seconds(clock);
    body();
    return Seconds(clock) - start;
}

}  // namespace bench
