// Fits a track description's traffic network to the ground it is built on and writes the
// fitted network back into the file: trafficfit assets/Tracks/Town.json
#include <cstdio>
#include <string>

#include "race/TrafficFit.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s TRACK_DESCRIPTION.json\n", argv[0]);
    return 2;
  }
  std::string whyNot;
  if (!game::FitTrafficNetworkFile(argv[1], &whyNot)) {
    std::fprintf(stderr, "trafficfit: %s\n", whyNot.c_str());
    return 1;
  }
  std::printf("trafficfit: fitted the traffic network of %s\n", argv[1]);
  return 0;
}
