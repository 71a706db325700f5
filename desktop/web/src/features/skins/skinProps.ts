// The interactive model's props: a snack that the player eats, with crumbs, and a map they
// unfold, each an extruded sprite held in the right hand.
import {
  BufferGeometry,
  CanvasTexture,
  Float32BufferAttribute,
  Group,
  Mesh,
  MeshLambertMaterial,
  PlaneGeometry,
  type Material,
  type Texture,
} from "three";
import type { Pose } from "./idlePose";
import { pixelTexture, type Part } from "./playerModel";
import { MAP, SNACKS, SPRITE_SIZE, extrudeSprite, type Sprite, type SpriteMask } from "./sprites";

export function createProps(parts: Record<"head" | "rightArm", Part>) {
  const textures: Texture[] = [];
  const materials: Material[] = [];
  const solids: BufferGeometry[] = [];
  const spriteTexture = (sprite: Sprite) => {
    const source = document.createElement("canvas");
    source.width = SPRITE_SIZE;
    source.height = SPRITE_SIZE;
    const context = source.getContext("2d");
    if (!context) return undefined;
    context.putImageData(
      new ImageData(new Uint8ClampedArray(sprite), SPRITE_SIZE, SPRITE_SIZE),
      0,
      0,
    );
    const texture = pixelTexture(new CanvasTexture(source));
    textures.push(texture);
    return texture;
  };
  const solid = (sprite: Sprite, mask: SpriteMask, size: number, depth: number, shiftX = 0) => {
    const shape = extrudeSprite(sprite, mask, size, depth);
    const geometry = new BufferGeometry();
    geometry.setAttribute("position", new Float32BufferAttribute(shape.positions, 3));
    geometry.setAttribute("normal", new Float32BufferAttribute(shape.normals, 3));
    geometry.setAttribute("uv", new Float32BufferAttribute(shape.uvs, 2));
    geometry.setIndex(shape.indices);
    geometry.translate(shiftX, 0, 0);
    solids.push(geometry);
    return geometry;
  };
  const lambert = (
    texture: Texture | undefined,
    extra: ConstructorParameters<typeof MeshLambertMaterial>[0] = {},
  ) => {
    const material = new MeshLambertMaterial({ map: texture ?? null, alphaTest: 0.1, ...extra });
    materials.push(material);
    return material;
  };

  const hand = new Group();
  hand.position.set(0, -6.27, 0);
  parts.rightArm.elbow!.add(hand);

  const snacks = SNACKS.map((sprite) => ({
    texture: spriteTexture(sprite),
    whole: solid(sprite, "whole", 5.2, 0.5, -2.6),
    bitten: solid(sprite, "bitten", 5.2, 0.5, -2.6),
  }));
  const foodMaterial = lambert(snacks[0]!.texture);
  const food = new Mesh(snacks[0]!.whole, foodMaterial);
  food.position.y = 0.22;
  food.rotation.order = "YXZ";
  hand.add(food);

  const mapTexture = spriteTexture(MAP);
  const mapMaterial = lambert(mapTexture);
  const mapGroup = new Group();
  mapGroup.position.y = -0.09;
  mapGroup.rotation.order = "YXZ";
  const leftHalf = new Mesh(solid(MAP, "left", 8.6, 0.14), mapMaterial);
  leftHalf.position.set(-0.85, -8.6, 0);
  const rightHalf = new Mesh(solid(MAP, "right", 8.6, 0.14, -4.3), mapMaterial);
  rightHalf.position.x = 4.3;
  leftHalf.add(rightHalf);
  mapGroup.add(leftHalf);
  hand.add(mapGroup);

  const crumbMaterial = lambert(snacks[0]!.texture, { alphaTest: 0.5, side: 2 });
  const crumbs = [0, 1, 2].map(() => {
    const geometry = new PlaneGeometry(0.975, 0.975);
    const uv = geometry.getAttribute("uv");
    for (let i = 0; i < uv.count; i++)
      uv.setXY(i, (6 + uv.getX(i) * 3) / SPRITE_SIZE, (7 + uv.getY(i) * 3) / SPRITE_SIZE);
    solids.push(geometry);
    const crumb = new Mesh(geometry, crumbMaterial);
    parts.head.pivot.add(crumb);
    return crumb;
  });

  const show = (pose: Pose) => {
    hand.visible = false;
    food.visible = false;
    mapGroup.visible = false;
    for (const crumb of crumbs) crumb.visible = false;
    const snack = snacks[pose.snack ?? 0]!;
    if (pose.food && snack.texture) {
      hand.visible = true;
      foodMaterial.map = snack.texture;
      food.visible = true;
      food.geometry = pose.food.bitten ? snack.bitten : snack.whole;
      food.scale.setScalar(0.92 + 0.08 * pose.food.growth);
      const z = pose.food.raise;
      food.rotation.set(-0.15 - 1.1 * z, 0.12 + 0.63 * z, Math.PI);
    }
    if (pose.crumbs !== undefined && snack.texture) {
      crumbMaterial.map = snack.texture;
      crumbs.forEach((crumb, i) => {
        const tau = pose.crumbs! - 0.045 * i;
        if (tau < 0 || tau >= 0.34) return;
        const sign = i === 1 ? 1 : -1;
        crumb.visible = true;
        crumb.position.set(-0.45 + 4.5 * sign * tau, 1.6 + tau * (2 - 21 * tau), 4.5 + 4 * tau);
        crumb.rotation.z = sign * (i + 7 * tau);
        crumb.scale.setScalar(1 - tau / 0.45);
      });
    }
    if (pose.map && pose.map.opening > 0 && mapTexture) {
      const { opening: g, unfolding: x } = pose.map;
      hand.visible = true;
      mapGroup.visible = true;
      mapGroup.position.x = 0.72 * (1 - g);
      rightHalf.rotation.y = 2.65 - 2.49 * x;
      const b = Math.min(g / 0.18, 1);
      mapGroup.scale.setScalar((0.43 + 0.57 * g) * b * (2 - b));
      mapGroup.rotation.set(-0.35 - 0.9 * x, 1.23 * (1 - x), 0);
    }
  };
  return {
    show,
    dispose() {
      hand.removeFromParent();
      for (const crumb of crumbs) crumb.removeFromParent();
      for (const geometry of solids) geometry.dispose();
      for (const material of materials) material.dispose();
      for (const texture of textures) texture.dispose();
    },
  };
}
