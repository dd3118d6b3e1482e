function t = createVectorType(varargin)
  t = struct('type', 'createVectorType', 'args', {varargin});
end
