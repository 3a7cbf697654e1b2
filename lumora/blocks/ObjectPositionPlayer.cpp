/*
 * Resolves the player once at start, then rewrites this object's position from the player's every
 * frame. SetPosition is also callable by name, under the same followPlayer condition.
 */
#include "blocks/ObjectPositionPlayer.hpp"

void ObjectPositionPlayer::describe(engine::TypeBuilder<ObjectPositionPlayer>& b) {
    using O = ObjectPositionPlayer;
    b.privateField("player", &O::player)
        .privateField("playerObjectName", &O::playerObjectName)
        .privateField("distanceFromPlayerX", &O::distanceFromPlayerX)
        .privateField("distanceFromPlayerY", &O::distanceFromPlayerY)
        .privateField("distanceFromPlayerZ", &O::distanceFromPlayerZ)
        .privateField("followPlayer", &O::followPlayer)
        .op("SetPosition", &O::SetPosition);
}

void ObjectPositionPlayer::start() {
    // A player set by the designer wins over the name. The search is not repeated if it finds
    // nothing.
    if (player) return;
    if (engine::SceneObject* found = runtime().find(playerObjectName)) player = engine::Ref<engine::Transform>(&found->transform());
}

void ObjectPositionPlayer::update() { SetPosition(); }

// Along the world axes: the offset does not turn with the player, and the rotation is left alone.
void ObjectPositionPlayer::SetPosition() {
    engine::Transform* p = player.get();
    if (!followPlayer || !p) return;
    // The offset is subtracted: a player at (5, 0, 5) with a Z distance of 2 puts the object at
    // (5, 0, 3).
    transform().setPosition(p->position() - engine::Vec3(distanceFromPlayerX, distanceFromPlayerY, distanceFromPlayerZ));
}
