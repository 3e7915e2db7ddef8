/*
 * Converts between the settings record and the key-value pairs of its file. settings_from_pairs
 * starts from the defaults and applies the pairs in order, so a later line for a key replaces an
 * earlier one. A value that cannot be read, or a key that is not recognised, leaves the field
 * unchanged. settings_file_text turns the record back into pairs, leaves out places that are not
 * known, and adds the explanatory lines. Equality treats two unknown places as equal, whatever x,y
 * they hold.
 */
#include "app/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Far outside any desktop: a place there is a broken value, not a monitor far away.
constexpr long long kPlaceLimit = 1000000;

const std::vector<std::string> kComments = {
    "Wobbleto's settings, rewritten by the program as they change.",
    "volume: hundredths of a decibel, -10000 (silent) to 0; sound: on or off (muted, volume kept)",
    "gravity: times 9.8 m/s^2 downwards, -9 to 9; panel, toy_1 .. toy_10: top-left corner x,y",
    "toys: on or off. A place off the desktop is not used.",
};

bool same_place(const KeptPlace& a, const KeptPlace& b) {
    // The coordinates count only when the place is known, so an unknown place with a different x,y
    // still matches.
    return a.known == b.known && (!a.known || (a.x == b.x && a.y == b.y));
}

void read_place(const std::string& value, KeptPlace* place) {
    long long x = 0, y = 0;
    // An unreadable pair or a coordinate beyond the limit leaves the place untouched, so an
    // earlier good line for the same key stands. The limit also keeps both values within int range
    // before the cast.
    if (!parse_int_pair_value(value, &x, &y) || std::llabs(x) > kPlaceLimit || std::llabs(y) > kPlaceLimit) return;
    place->known = true;
    place->x = static_cast<int>(x);
    place->y = static_cast<int>(y);
}

std::string place_text(const KeptPlace& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Two decimals, the same on every locale.
std::string hundredths_text(float v) {
    // The sign is written separately because a/100 drops it. For -0.05, h is -5, a is 5 and cents
    // is "5", which gives "-0.05". For 9.0 the result is "9.00".
    const long h = std::lround(v * 100.0f);
    const long a = std::labs(h);
    const std::string cents = std::to_string(a % 100);
    return (h < 0 ? "-" : "") + std::to_string(a / 100) + "." + (cents.size() < 2 ? "0" : "") + cents;
}

// Keys are numbered from 1: index 0 gives "toy_1".
std::string toy_key(int i) { return "toy_" + std::to_string(i + 1); }

}  // namespace

bool Settings::operator==(const Settings& o) const {
    if (master_volume != o.master_volume || sound_on != o.sound_on || gravity != o.gravity ||
        toys_shown != o.toys_shown || !same_place(panel, o.panel))
        return false;
    for (int i = 0; i < kObstacleCount; ++i)
        if (!same_place(toys[i], o.toys[i])) return false;
    return true;
}

Settings default_settings() { return Settings{}; }

Settings settings_from_pairs(const std::vector<SettingsPair>& pairs) {
    Settings s = default_settings();
    for (const SettingsPair& p : pairs) {
        long long n = 0;
        double f = 0.0;
        bool on = false;
        if (p.key == "volume" && parse_int_value(p.value, &n)) {
            // The value is clamped as a long long before the int cast, so a huge number cannot
            // overflow. For example, -20000 becomes -10000 and 5 becomes 0.
            s.master_volume = static_cast<int>(std::clamp<long long>(n, kSilentMasterVolume, 0));
        } else if (p.key == "sound" && parse_switch_value(p.value, &on)) {
            s.sound_on = on;
        } else if (p.key == "gravity" && parse_float_value(p.value, &f)) {
            // For example, 12.5 becomes 9 and -30 becomes -9.
            s.gravity = static_cast<float>(std::clamp(f, -double{kGravityFactorLimit}, double{kGravityFactorLimit}));
        } else if (p.key == "panel") {
            read_place(p.value, &s.panel);
        } else if (p.key == "toys" && parse_switch_value(p.value, &on)) {
            s.toys_shown = on;
        } else {
            // A known key with an unreadable value also lands here, matches no toy key and is
            // ignored.
            for (int i = 0; i < kObstacleCount; ++i)
                if (p.key == toy_key(i)) read_place(p.value, &s.toys[i]);
        }
    }
    return s;
}

std::string settings_file_text(const Settings& s) {
    std::vector<SettingsPair> pairs = {
        {"volume", std::to_string(s.master_volume)},
        {"sound", s.sound_on ? "on" : "off"},
        {"gravity", hundredths_text(s.gravity)},
    };
    // An unknown panel writes no line; reading the file back then leaves the panel unknown, as the
    // defaults have it.
    if (s.panel.known) pairs.push_back({"panel", place_text(s.panel)});
    pairs.push_back({"toys", s.toys_shown ? "on" : "off"});
    for (int i = 0; i < kObstacleCount; ++i)
        if (s.toys[i].known) pairs.push_back({toy_key(i), place_text(s.toys[i])});
    return settings_text(kComments, pairs);
}
