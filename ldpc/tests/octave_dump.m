function octave_dump(outdir)
  % Writes H1 and H2 of every standard code (and two rates matched by
  % tolerance) as LdpcSetupS2 builds them inside Octave: per case a file of
  % doubles holding rate, N, the sizes of H1 and H2, then H1 and H2.
  cases = [1/4 64800; 1/3 64800; 2/5 64800; 1/2 64800; 3/5 64800; 2/3 64800;
           3/4 64800; 4/5 64800; 5/6 64800; 8/9 64800; 9/10 64800;
           1/4 16200; 1/3 16200; 2/5 16200; 1/2 16200; 3/5 16200; 2/3 16200;
           3/4 16200; 4/5 16200; 5/6 16200; 8/9 16200;
           0.2501 64800; 0.895 64800];
  for k = 1:size(cases, 1)
    [H1, H2] = LdpcSetupS2(cases(k, 1), cases(k, 2));
    f = fopen(sprintf('%s/case%02d.bin', outdir, k), 'w');
    fwrite(f, [cases(k, :) size(H1) size(H2)], 'double');
    fwrite(f, H1(:), 'double');
    fwrite(f, H2(:), 'double');
    fclose(f);
  end
end
