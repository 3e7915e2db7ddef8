/*
 * Owns the zero-filled name buffer of kNameUnits units, which is freed with the segment.
 */
#include "model/segment_data.h"

Segment_data::Segment_data() : name(new char16_t[kNameUnits]()) {}

Segment_data::~Segment_data() { delete[] name; }
