"""Reads grabs of the studio's 3D view (PNG files the X server's pixels were
saved to) for studio_scene_x11.sh, with NumPy on ImageMagick's raw RGB:
  scene_picture.py side <png>         prints "left", "right" or "none": where the
                                      object ball (lavender) is drawn beside the
                                      listener's head (the pale grey dot at the
                                      middle of the picture)
  scene_picture.py ball <png>         prints "x y", the centre of the ball in the picture
"""
import subprocess
import sys

import numpy as np
from scipy import ndimage


def pixels(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True, text=True).stdout
    width, height = map(int, size.split())
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    return np.frombuffer(raw, dtype=np.uint8).reshape(height, width, 3).astype(int)


def largest(mask, least):
    """The largest connected blob of the mask as (x, y) of its centre, when it has at least `least` pixels."""
    labels, count = ndimage.label(mask)
    if count == 0:
        return None
    sizes = ndimage.sum(mask, labels, range(1, count + 1))
    biggest = int(np.argmax(sizes)) + 1
    if sizes[biggest - 1] < least:
        return None
    ys, xs = np.nonzero(labels == biggest)
    return xs.mean(), ys.mean()


def ball_mask(rgb):
    r, g, b = rgb[..., 0], rgb[..., 1], rgb[..., 2]
    # The ball: a light violet, blue well above red and green (the
    # listener's nose cone glows pink, its red as strong as its blue).
    return (b > 200) & (r > 140) & (b - g > 30) & (b - r > 20)


def side(path):
    rgb = pixels(path)
    r, g, b = rgb[..., 0], rgb[..., 1], rgb[..., 2]
    ball = ball_mask(rgb)
    # The head: a pale grey, the three channels within a few steps of each other.
    head = (r > 150) & (abs(r - g) < 12) & (abs(g - b) < 12)
    # The head stands at the origin, where the camera looks: the middle of the view.
    h, w = head.shape
    near = np.zeros_like(head)
    near[h // 2 - h // 6 : h // 2 + h // 6, w // 2 - w // 6 : w // 2 + w // 6] = True
    # The ball is a disc of some size; the listener's nose cone, of a like
    # colour, is a few pixels behind the head.
    ball_at, head_at = largest(ball, 60), largest(head & near, 10)
    if ball_at is None or head_at is None:
        return "none"
    return "left" if ball_at[0] < head_at[0] else "right"


if __name__ == "__main__":
    if sys.argv[1] == "side":
        print(side(sys.argv[2]))
    elif sys.argv[1] == "ball":
        at = largest(ball_mask(pixels(sys.argv[2])), 60)
        print(f"{round(at[0])} {round(at[1])}" if at else "none")
