/*
 * Gives the interface's shared behaviour: reference counting, wrapping track positions into a
 * period, finding an animation by name, and a default callback search that never finds one.
 */
#include "framework/animation/animation_set.h"

#include <cmath>
#include <cstring>

unsigned long ID3DXAnimationSet::Release() {
    unsigned long left = --references_;
    if (left == 0) delete this;
    return left;
}

double periodic_position(D3DXPLAYBACK_TYPE playback, double period, double position) {
    // A zero, negative or NaN period, or an infinite or NaN position, maps to 0.
    if (!(period > 0.0) || !std::isfinite(position)) return 0.0;
    switch (playback) {
        case D3DXPLAY_ONCE:
            return position < 0.0 ? 0.0 : (position > period ? period : position);
        case D3DXPLAY_PINGPONG: {
            // Ping-pong folds a two-period cycle: with period 2, position 3 gives fmod 3, above 2,
            // so 4 - 3 = 1; loop with position -0.5 gives -0.5 + 2 = 1.5.
            double x = std::fmod(position, 2.0 * period);
            if (x < 0.0) x += 2.0 * period;
            return x > period ? 2.0 * period - x : x;
        }
        case D3DXPLAY_LOOP:
        default: {
            double x = std::fmod(position, period);
            if (x < 0.0) x += period;
            return x;
        }
    }
}

double ID3DXAnimationSet::GetPeriodicPosition(double position) const {
    return periodic_position(GetPlaybackType(), GetPeriod(), position);
}

HRESULT ID3DXAnimationSet::GetAnimationIndexByName(const char* name, unsigned* index) const {
    if (!name || !index) return E_INVALIDARG;
    for (unsigned i = 0; i < GetNumAnimations(); ++i) {
        const char* n = nullptr;
        // Names that fail or come back null are skipped; the first match wins, so duplicate names
        // give the lowest index.
        if (SUCCEEDED(GetAnimationNameByIndex(i, &n)) && n && std::strcmp(n, name) == 0) {
            *index = i;
            return S_OK;
        }
    }
    return D3DERR_NOTFOUND;
}

HRESULT ID3DXAnimationSet::GetCallback(double, unsigned, double*, void**) const { return D3DERR_NOTFOUND; }
