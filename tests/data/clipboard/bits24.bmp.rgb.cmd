convert bits24.bmp -alpha off -depth 8 rgb:bits24.bmp.rgb
