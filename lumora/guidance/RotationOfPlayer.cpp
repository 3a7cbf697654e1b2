/*
 * Copies the followed object's position and yaw onto this object at each update, and leaves the
 * pose alone when no player is set.
 */
#include "guidance/RotationOfPlayer.hpp"

void RotationOfPlayer::describe(engine::TypeBuilder<RotationOfPlayer>& b) {
    b.field("player", &RotationOfPlayer::player);
}

void RotationOfPlayer::update() {
    if (!player) {
        engine::log::debug("RotationOfPlayer skipped: no player", this);
        return;
    }
    engine::Transform& own = transform();
    engine::Transform& followed = player->transform();
    engine::Vec3 euler = own.eulerAngles();
    float heading = followed.eulerAngles().y;
    // Taking y alone keeps the player's looking up or tilting from tipping this object.
    own.setRotation(engine::math::fromEuler(engine::Vec3(euler.x, heading, euler.z)));
    own.setPosition(followed.position());
}
