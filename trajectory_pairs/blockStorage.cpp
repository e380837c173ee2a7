#include "blockStorage.h"

double blockStorageBytes(const ListRows& listA, const ListRows& listB) {
  if (listA.count == 0 || listB.count == 0) return 0.0;
  const double trajectories = static_cast<double>(listA.count) + static_cast<double>(listB.count);
  const double blocks = 3.0 * static_cast<double>(listA.count) * static_cast<double>(listB.count) * sizeof(double);
  const double lists = trajectories * (sizeof(const double*) + sizeof(int32_t));
  const double frameTables =
      (static_cast<double>(listA.total) + static_cast<double>(listB.total)) * 4.0 * sizeof(int32_t) +
      trajectories * 96.0;
  const double pairWorking = (static_cast<double>(listA.longest) + static_cast<double>(listB.longest)) *
                             (sizeof(int32_t) + sizeof(double));
  return blocks + lists + frameTables + pairWorking;
}
