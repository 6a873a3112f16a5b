// A map written with some of its members replaced and others added: a run
// that translates a map writes its members through this, without knowing
// whether the map is an archive or a folder. Each is written whole or not
// at all: an archive as a new archive that replaces the one at the output
// path once it is complete and checked; a folder member by member, each
// under a temporary name beside it until every one is written and read
// back, then put in place in the order they were given.
#pragma once

#include <string>

#include "map/map_source.h"

namespace unitnames {

class MapWriting {
public:
    virtual ~MapWriting() = default;

    // Replaces the member at `place`, as the map was read, with `bytes`.
    virtual void replace(const MemberPlace& place, std::string bytes) = 0;
    // Adds a member the map lacks, named `name` as an archive names it
    // ("_Locales\\deDE.w3mod\\war3map.wts"); gives how messages name it.
    virtual std::string add(const std::string& name, std::string bytes) = 0;
    // Checks what was written and puts it in place. Throws RunError when it
    // cannot; the map, and whatever the output path held, are then as they
    // were (a folder whose members were put in place in part: the message
    // says which).
    virtual void finish() = 0;
};

}  // namespace unitnames
