#include "blockStorage.h"

#include "frameTables.h"

double blockStorageBytes(const ListRows& listA, const ListRows& listB) {
  if (listA.count == 0 || listB.count == 0) return 0.0;
  const double trajectories = static_cast<double>(listA.count) + static_cast<double>(listB.count);
  const double blocks = 3.0 * static_cast<double>(listA.count) * static_cast<double>(listB.count) * sizeof(double);
  const double lists = trajectories * (sizeof(const double*) + sizeof(int32_t));
  // A frame table has at most 4 * rows + 16 frames plus its padding, each
  // with the five planes of box mode (world mode has two) and a presence
  // byte; every trajectory also has a record and a stride, counted at 96.
  const double entryBytes = 5.0 * sizeof(double) + sizeof(uint8_t);
  const double entries = (static_cast<double>(listA.total) + static_cast<double>(listB.total)) * 4.0 +
                         trajectories * (16.0 + frameTablePadding);
  const double frameTables = entries * entryBytes + trajectories * 96.0;
  const double pairWorking = (static_cast<double>(listA.longest) + static_cast<double>(listB.longest)) *
                             (sizeof(int32_t) + sizeof(double));
  return blocks + lists + frameTables + pairWorking;
}
