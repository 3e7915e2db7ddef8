// Where the ragdoll's sounds go. The default plays nothing, so the ragdoll runs
// the same whether or not a sound player exists.
#pragma once

class RagdollSounds {
public:
    virtual ~RagdollSounds() = default;
    /// An impact of the sound group (the touched body's collision ID - 2) with a strength (5 soft, 12 loud).
    virtual void PlayImpact(int group, float strength) {
        (void)group;
        (void)strength;
    }
    /// The poke sound.
    virtual void PlayGrabSound() {}
};
